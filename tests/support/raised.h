#pragma once

#include <functional>
#include <string>

// What the error says, or "" when nothing was raised.
template <typename Error>
std::string raised(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.Message();
    }
    return "";
}
