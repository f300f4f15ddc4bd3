// The X11 backend's selections: pasting from other clients and serving them copies.
#include "x11_backend_fixture.h"

namespace x11backendtest {
namespace {

// The peer serves `utf8`, and `text` is the same text in Windows-1252 as the backend should hand
// it over. `text` is compared only when `accepted` is true.
struct PasteCase {
    const char* selection;
    const char* utf8;
    bool accepted;
    std::string text;
};

TEST_F(X11Backend, PasteReadsAnotherClientsSelection) {
    // In the third case é arrives as C3 A9 and must come out as the single byte E9, and the euro
    // sign E2 82 AC as 80. The literals are split before a digit because a hex escape would
    // swallow it: "\xAC3" is one escape, not two characters. The last case passes its length, 3,
    // since a string built from a plain pointer would end at the NUL.
    const PasteCase cases[] = {
        {"CLIPBOARD", "100", true, "100"},
        {"CLIPBOARD", "12345678901234567890", true, "12345678901234567890"},
        {"PRIMARY",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "3",
         true,
         "caf\xE9 \x80"
         "3"},
        // A character outside Windows-1252 comes as NUL: the field refuses it if it keeps it.
        {"CLIPBOARD",
         "1\xD0\x96"
         "2",
         true,
         std::string("1\0"
                     "2",
                     3)},
    };
    for (const PasteCase& c : cases) {
        const pid_t peer = x11test::startSelectionOwner(server_->display(), c.selection, c.utf8);
        ASSERT_GT(peer, 0);
        const platform::Selection which = std::string(c.selection) == "PRIMARY"
                                              ? platform::Selection::Primary
                                              : platform::Selection::Clipboard;
        // Starting with other content shows that a paste replaces the string instead of adding to
        // it.
        std::string text = "stale";
        EXPECT_EQ(backend_->selectionText(which, text), c.accepted) << c.utf8;
        if (c.accepted) {
            EXPECT_EQ(text, c.text);
        }
        ::kill(peer, SIGKILL);
        // Collects the killed owner, so no zombie is left behind for each case.
        waitpid(peer, nullptr, 0);
    }
}

TEST_F(X11Backend, PasteTakesALargeTextInPieces) {
    std::string text;
    // Counting upwards gives "0 1 2 ...", so a piece that is lost, repeated or out of order
    // changes the text. The length passes 65536, so the limit on reading takes effect.
    for (int i = 0; text.size() < 100000; ++i) text += std::to_string(i) + " ";
    const pid_t peer = x11test::startSelectionOwner(server_->display(), "CLIPBOARD", text, 4096);
    ASSERT_GT(peer, 0);
    std::string pasted;
    EXPECT_TRUE(backend_->selectionText(platform::Selection::Clipboard, pasted));
    // No more than 64 KiB is read, far more than any field keeps.
    const std::string kept = text.substr(0, 64 * 1024);
    // Compared inside EXPECT_TRUE so that a failure prints a size and not two texts of 64 KiB.
    EXPECT_TRUE(pasted == kept) << pasted.size() << " bytes pasted";
    ::kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}

TEST_F(X11Backend, PasteFromAGoneOwnerGivesUp) {
    // An owner that never answers: the wait is bounded.
    const Window silent =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(observer_, XInternAtom(observer_, "CLIPBOARD", False), silent, CurrentTime);
    // The server must know the new owner before the backend asks for the selection.
    XSync(observer_, False);
    std::string text;
    EXPECT_FALSE(backend_->selectionText(platform::Selection::Clipboard, text));
    // When its owner window is destroyed the server leaves the selection without an owner. The
    // second paste therefore fails because there is nobody to ask, the first because nobody
    // replies.
    XDestroyWindow(observer_, silent);
    XSync(observer_, False);
    EXPECT_FALSE(backend_->selectionText(platform::Selection::Clipboard, text));
}

// One request by another client. Where `served` is false the request must be refused, and `data`
// is not compared.
struct CopyCase {
    const char* target;
    const char* text;  // Windows-1252, as the core hands it over
    bool served;
    std::string data;
};

TEST_F(X11Backend, CopyServesOtherClients) {
    const Window requestor =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 1, 1, 0, 0, 0);
    const Atom pasted = XInternAtom(observer_, "PASTED", False);
    const CopyCase cases[] = {
        {"UTF8_STRING", "97", true, "97"},
        {"UTF8_STRING", "caf\xE9 \x80", true, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"STRING", "caf\xE9", true, "caf\xE9"},
        // STRING is Latin-1, which has no euro sign.
        {"STRING", "5\x80", false, ""},
        {"COMPOUND_TEXT", "97", false, ""},
    };
    for (const platform::Selection which :
         {platform::Selection::Clipboard, platform::Selection::Primary}) {
        const Atom selection = which == platform::Selection::Clipboard
                                   ? XInternAtom(observer_, "CLIPBOARD", False)
                                   : XA_PRIMARY;
        for (const CopyCase& c : cases) {
            backend_->setSelectionText(which, c.text);
            // Asks the owner to convert the selection to the target and to store the result in the
            // PASTED property of `requestor`. The SelectionNotify event then says whether that was
            // done.
            XConvertSelection(observer_, selection, XInternAtom(observer_, c.target, False), pasted,
                              requestor, CurrentTime);
            XSync(observer_, False);
            XEvent reply;
            waitUntil([&] {
                return XCheckTypedWindowEvent(observer_, requestor, SelectionNotify, &reply);
            });
            // A reply whose property is None is how ICCCM refuses a conversion. PASTED is read
            // only for a served case, as it may still hold the bytes of an earlier one.
            EXPECT_EQ(reply.xselection.property != None, c.served) << c.target << " " << c.text;
            if (c.served) {
                EXPECT_EQ(property(requestor, "PASTED"), c.data) << c.target;
            }

            // The backend reads its own selection without a round trip.
            std::string own;
            EXPECT_TRUE(backend_->selectionText(which, own));
            EXPECT_EQ(own, c.text);
        }

        // TARGETS asks for the list of formats on offer, which comes as atoms and not as text.
        // Other entries may stand beside UTF8_STRING, so only its presence is checked.
        XConvertSelection(observer_, selection, XInternAtom(observer_, "TARGETS", False), pasted,
                          requestor, CurrentTime);
        XSync(observer_, False);
        XEvent reply;
        waitUntil(
            [&] { return XCheckTypedWindowEvent(observer_, requestor, SelectionNotify, &reply); });
        ASSERT_NE(reply.xselection.property, None);
        const std::vector<unsigned long> targets = longs(requestor, "PASTED");
        EXPECT_NE(
            std::find(targets.begin(), targets.end(), XInternAtom(observer_, "UTF8_STRING", False)),
            targets.end());
    }

    // Once another client takes the selection, ours is not offered any more.
    XSetSelectionOwner(observer_, XA_PRIMARY, requestor, CurrentTime);
    XSync(observer_, False);
    // Gives the backend time to learn that it lost the selection. `requestor` never answers
    // requests, so the paste below must fail; returning "97", the last text copied, would mean
    // that the backend still believes it is the owner.
    drain(std::chrono::milliseconds(100));
    std::string text = "stale";
    EXPECT_FALSE(backend_->selectionText(platform::Selection::Primary, text));
    XDestroyWindow(observer_, requestor);
}

}  // namespace
}  // namespace x11backendtest
