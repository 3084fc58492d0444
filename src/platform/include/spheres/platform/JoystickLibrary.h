#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace spheres {

// Call after glfwInit. GLFW loads XInput there for joysticks and frees it in glfwTerminate,
// but wine's XInput (8.0) keeps a thread of its own running that then wakes up in the freed
// code and crashes the process. Pinned, the library stays until the process ends, which stops
// that thread first. Without XInput loaded (other platforms, old Windows) this does nothing.
inline void keepJoystickLibraryLoaded() {
#ifdef _WIN32
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"xinput1_4.dll", &module);
#endif
}

}  // namespace spheres
