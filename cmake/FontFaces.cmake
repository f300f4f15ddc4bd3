# The faces the layout is tested under, each the only font of a fontconfig configuration
# of its own, as on a machine where it is the only face: the system face itself, and
# fallback faces narrower, wider and with serifs. scripts/install-deps installs them all.
set(LOQUARN_SYSTEM_FACE_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(loquarn_test_faces
    "dejavu-sans|${LOQUARN_SYSTEM_FACE_FILE}|fonts-dejavu-core"
    "dejavu-sans-condensed|/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf|fonts-dejavu-extra"
    "liberation-sans|/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf|fonts-liberation2"
    "nimbus-sans|/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf|fonts-urw-base35"
    "freesans|/usr/share/fonts/truetype/freefont/FreeSans.ttf|fonts-freefont-ttf"
    "liberation-serif|/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf|fonts-liberation2"
)

set(loquarn_face_folder ${CMAKE_BINARY_DIR}/test-faces)
foreach(face IN LISTS loquarn_test_faces)
    string(REPLACE "|" ";" fields "${face}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    get_filename_component(folder ${file} DIRECTORY)
    # The face's folder holds its relatives too; every other file is rejected.
    file(WRITE ${loquarn_face_folder}/${name}.conf
"<?xml version=\"1.0\"?>
<fontconfig>
  <dir>${folder}</dir>
  <cachedir>${loquarn_face_folder}/${name}-cache</cachedir>
  <selectfont>
    <acceptfont><glob>${file}</glob></acceptfont>
    <rejectfont><glob>*</glob></rejectfont>
  </selectfont>
</fontconfig>
")
endforeach()

# Runs the tests of `target` that `filter` selects once more under each face, as
# <target>-under-<face>, with the environment variables given after the filter. The tests
# learn through LOQUARN_EXPECTED_FACE which file must draw.
function(loquarn_add_face_tests target filter)
    foreach(face IN LISTS loquarn_test_faces)
        string(REPLACE "|" ";" fields "${face}")
        list(GET fields 0 name)
        list(GET fields 1 file)
        list(GET fields 2 package)
        add_test(NAME ${target}-under-${name} COMMAND ${target} --gtest_filter=${filter})
        set_tests_properties(${target}-under-${name} PROPERTIES
            LABELS faces TIMEOUT 120
            ENVIRONMENT "FONTCONFIG_FILE=${loquarn_face_folder}/${name}.conf;LOQUARN_EXPECTED_FACE=${file};LOQUARN_EXPECTED_FACE_PACKAGE=${package};${ARGN}")
    endforeach()
endfunction()
