// tests/TestSupport.h: readable names for table rows, and the shared temporary files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testkit/TempFiles.h"

// `text` with everything but ASCII letters and digits turned into '_', as test names must be.
inline std::string AsTestName(std::string_view text) {
    std::string name;
    for (char ch : text) {
        bool keep =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        name += keep ? ch : '_';
    }
    return name;
}

// Built under a sanitizer that reserves address space and keeps memory of its own: memory limits
// and bounds hold for the plain build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

// Names a parameterised test after its row's `name`, so a failure says which row it was.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return AsTestName(info.param.name);
    }
};
