# Writes a .qrc that lists every file under SRC_DIR and GEN_DIR in the
# folders skin/, images/ and config/, aliased to ":/<folder>/<name>".
set(entries "")
foreach(root ${SRC_DIR} ${GEN_DIR})
    foreach(folder skin images config)
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/${folder}/*)
        list(SORT files)
        foreach(rel ${files})
            string(APPEND entries "    <file alias=\"${rel}\">${root}/${rel}</file>\n")
        endforeach()
    endforeach()
endforeach()
file(WRITE ${QRC_FILE}.tmp "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n${entries}</qresource>\n</RCC>\n")
file(COPY_FILE ${QRC_FILE}.tmp ${QRC_FILE} ONLY_IF_DIFFERENT)
