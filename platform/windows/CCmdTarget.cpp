// platform/windows/CCmdTarget.cpp: searching message maps.
#include "platform/windows/CCmdTarget.h"

const MessageMap* CCmdTarget::ThisMessageMap() {
    // The root map has no base and only the terminating entry, so every search stops here.
    static const MessageMapEntry noEntries[] = {MessageMapEntry{}};
    static const MessageMap map = {nullptr, noEntries};
    return &map;
}

const MessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    bool isCommand = message == WM_COMMAND;
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        // An entry with message 0 ends each map. The first match wins, so a derived class's entry
        // hides a base's.
        for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (entry->message == message &&
                (!isCommand || (entry->code == code && entry->id == id))) {
                return entry;
            }
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const MessageMapEntry* entry = FindEntry(WM_COMMAND, code, id);
    // A matched entry with no void handler counts as unhandled.
    if (entry == nullptr || entry->onVoid == nullptr) {
        return false;
    }
    (this->*entry->onVoid)();
    return true;
}
