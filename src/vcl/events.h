// Handlers and how the layer calls them. A handler may raise; the error must
// never unwind through Qt's event dispatch, so every call goes through fire(),
// which shows the application's error box and lets the event loop go on.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <utility>

namespace vcl {

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject *Sender)>;

// Shows the error box for an error that ended a handler (defined with the
// application object).
void reportHandlerError(const std::exception &e) noexcept;
void reportUnknownHandlerError() noexcept;

// Runs run(); false when it ended with an error, which the error box shows.
template <typename Run>
bool runReporting(Run &&run) noexcept
{
    try {
        run();
        return true;
    } catch (const std::exception &e) {
        reportHandlerError(e);
    } catch (...) {
        reportUnknownHandlerError();
    }
    return false;
}

// Returns false when the handler ended with an error (already reported).
template <typename Handler, typename... Args>
bool fire(const Handler &handler, Args &&...args) noexcept
{
    return !handler || runReporting([&] { handler(std::forward<Args>(args)...); });
}

} // namespace vcl
