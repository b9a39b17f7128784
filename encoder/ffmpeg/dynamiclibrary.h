#pragma once
// A shared library opened at run time and its functions bound, for the FFmpeg libraries that
// only some runs need (linking them would load them, and all they depend on, at every start).

#include <dlfcn.h>

#include <string>

// The library's handle, or null with `error` (when still empty) saying why, and what it was for.
inline void* OpenLibrary(const std::string& soname, const char* purpose, std::string& error)
{
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error.empty()) {
        const char* why = dlerror();
        error = "cannot load " + soname + " " + purpose + (why ? std::string(" (") + why + ")" : "");
    }
    return handle;
}

// Binds `name` to `to`; the first function missing is named in `error`.
template <typename F>
bool BindFunction(void* handle, const std::string& soname, const char* name, F& to, std::string& error)
{
    to = reinterpret_cast<F>(dlsym(handle, name));
    if (!to && error.empty())
        error = soname + " lacks " + name;
    return to != nullptr;
}
