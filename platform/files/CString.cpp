// platform/files/CString.cpp: position clamping and search for CString.
#include "platform/files/CString.h"

#include <algorithm>
#include <cstring>

namespace {

// Positions and counts are both clamped with this: anything at or below zero becomes 0, anything
// past `length` becomes `length`; e.g. with length 5, -3 gives 0, 9 gives 5 and 2 stays 2.
size_t ClampedPosition(int position, size_t length) {
    if (position <= 0) {
        return 0;
    }
    return std::min(static_cast<size_t>(position), length);
}

// npos becomes -1, the not-found value Find promises.
int PositionOrNotFound(size_t position) {
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

}  // namespace

// A null pointer gives an empty string rather than a fault.
CString::CString(const char* text) : m_text(text != nullptr ? text : "") {}

// Exactly `length` bytes are copied, NULs included; a zero or negative length gives an empty
// string.
CString::CString(const char* text, int length)
    : m_text(text, length > 0 ? static_cast<size_t>(length) : 0) {}

CString::CString(std::string_view text) : m_text(text) {}

// Unlike Mid, a start past the end is not clamped but gives -1; a start equal to the length is
// allowed, where only an empty `sub` can be found.
int CString::Find(const char* sub, int start) const {
    if (start < 0 || static_cast<size_t>(start) > m_text.size()) {
        return -1;
    }
    return PositionOrNotFound(m_text.find(sub, static_cast<size_t>(start)));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || static_cast<size_t>(start) > m_text.size()) {
        return -1;
    }
    return PositionOrNotFound(m_text.find(ch, static_cast<size_t>(start)));
}

CString CString::Mid(int first) const {
    return CString(std::string_view(m_text).substr(ClampedPosition(first, m_text.size())));
}

// The count is clamped to what remains after `from`: "hello".Mid(3, 10) takes min(10, 2) = 2
// bytes, "lo", and Mid(-1, 2) starts at 0, "he".
CString CString::Mid(int first, int count) const {
    size_t from = ClampedPosition(first, m_text.size());
    size_t take = ClampedPosition(count, m_text.size() - from);
    return CString(std::string_view(m_text).substr(from, take));
}

CString CString::Left(int count) const {
    return Mid(0, count);
}

// "hello".Delete(1, 2) erases "el", leaving "hlo" and returning 3; a count running past the end
// stops there.
int CString::Delete(int index, int count) {
    size_t from = ClampedPosition(index, m_text.size());
    m_text.erase(from, ClampedPosition(count, m_text.size() - from));
    return GetLength();
}

// An index past the end appends.
int CString::Insert(int index, const CString& text) {
    m_text.insert(ClampedPosition(index, m_text.size()), text.m_text);
    return GetLength();
}

int CString::Insert(int index, const char* text) {
    m_text.insert(ClampedPosition(index, m_text.size()), text);
    return GetLength();
}

CString& CString::operator+=(const CString& text) {
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(const char* text) {
    m_text += text;
    return *this;
}

CString& CString::operator+=(char ch) {
    m_text += ch;
    return *this;
}
