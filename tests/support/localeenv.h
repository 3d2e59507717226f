// The locale variables (LC_ALL, LC_CTYPE, LANG) set for one test, in this
// process only; what was there is put back when it goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <tuple>
#include <vector>

class LocaleVariables {
public:
    LocaleVariables()
    {
        for (const char *name : names)
            saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
    }
    ~LocaleVariables()
    {
        for (const auto &[name, value, wasSet] : saved)
            wasSet ? qputenv(name, value) : qunsetenv(name);
    }
    LocaleVariables(const LocaleVariables &) = delete;
    LocaleVariables &operator=(const LocaleVariables &) = delete;

    // nullptr unsets a variable.
    void set(const char *all, const char *ctype = nullptr, const char *lang = nullptr)
    {
        const char *values[] = {all, ctype, lang};
        for (int i = 0; i < 3; ++i)
            values[i] ? qputenv(names[i], values[i]) : qunsetenv(names[i]);
    }

private:
    static constexpr const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::vector<std::tuple<const char *, QByteArray, bool>> saved;
};
