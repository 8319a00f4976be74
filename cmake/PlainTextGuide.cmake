# cmake/PlainTextGuide.cmake: -DGUIDES=a.md;b.md -DVERSION=v -DOUTPUT=README.txt
# Writes the guides one after the other as one plain-text file that Notepad shows right on every
# Windows from XP on: UTF-8 with a byte-order mark (how Notepad knows it is not the ANSI code
# page), lines ending in CR LF. Pictures are left out, and the Markdown marks that would only be
# noise in Notepad (** around bold text, backquotes around commands) are dropped.
string(ASCII 239 187 191 byte_order_mark)
set(text "Halvrin ${VERSION}\n\n")
foreach(guide IN LISTS GUIDES)
    file(READ ${guide} guide_text)
    string(REGEX REPLACE "\n!\\[[^\n]*" "" guide_text "\n${guide_text}")
    string(REPLACE "**" "" guide_text "${guide_text}")
    string(REPLACE "`" "" guide_text "${guide_text}")
    string(APPEND text "${guide_text}\n\n")
endforeach()
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${byte_order_mark}${text}")
