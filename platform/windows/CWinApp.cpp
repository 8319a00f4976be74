// platform/windows/CWinApp.cpp: the application object's registration and services.
#include "platform/windows/CWinApp.h"

#include "platform/windows/TextCodePage.h"

namespace {

CWinApp* g_application = nullptr;

// The exe's name without its folder and extension, in UTF-16: the ANSI call would give it in
// the system's code page, which is not our texts' one.
std::wstring ModuleBaseName() {
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name.erase(0, name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.rfind(L'.'));
}

}  // namespace

CWinApp::CWinApp()
    : m_appTitle(ModuleBaseName()),
      m_appName(TextFromWide(m_appTitle.c_str(), static_cast<int>(m_appTitle.size()))) {
    g_application = this;
    m_pszAppName = m_appName.c_str();
}

CWinApp::~CWinApp() {
    g_application = nullptr;
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(id));
}

void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey.c_str();
}

CWinApp* AfxGetApp() {
    return g_application;
}
