# cmake/NotepadText.cmake: -DINPUT=file -DOUTPUT=file.txt
# Copies a plain-text file for Windows users: lines end in CR LF, and a text that is not plain
# ASCII begins with a UTF-8 byte-order mark, which is how Notepad on every Windows from XP on
# tells UTF-8 (Cyrillic included) from the ANSI code page.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(text MATCHES "[^\t\r\n -~]")
    string(ASCII 239 187 191 byte_order_mark)
    set(text "${byte_order_mark}${text}")
endif()
file(WRITE ${OUTPUT} "${text}")
