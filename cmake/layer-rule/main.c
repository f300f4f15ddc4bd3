/* The check executable of a layer: its code is linked whole, so every call it makes must
   be found in the layers below it. It is never run. */
int main(void) { return 0; }
