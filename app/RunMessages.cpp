// app/RunMessages.cpp: the dialog's texts for each way a conversion ends, as Windows-1251 bytes.
#include "app/RunMessages.h"

namespace {

// "tavu2.adi not found. Apllication finished!"
constexpr char kInputMissing[] = "tavu2.adi not found. Apllication finished!";

constexpr char kInputUnreadable[] = "tavu2.adi could not be read. Apllication finished!";

constexpr char kOutputUnwritable[] =
    "Tavu_to_Logger.adi could not be written. Apllication finished!";

// "Apllication finished! Файл для конвертации Tavu_to_Logger.adi готов! " (ends with a blank)
constexpr char kCompleted[] =
    "Apllication finished! \xD4\xE0\xE9\xEB \xE4\xEB\xFF "
    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8 Tavu_to_Logger.adi \xE3\xEE\xF2\xEE\xE2! ";

}  // namespace

const char* RunMessage(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::InputMissing:
            return kInputMissing;
        // Locked by another program, still being written, a folder: the file is there, and the
        // user must not be sent looking for it.
        case RunOutcome::InputNotOpened:
        case RunOutcome::InputNotRead:
            return kInputUnreadable;
        case RunOutcome::OutputNotWritten:
            return kOutputUnwritable;
        case RunOutcome::Converted:
            break;
    }
    return kCompleted;
}
