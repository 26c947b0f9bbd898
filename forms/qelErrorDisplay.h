#pragma once
/// \file
/// The application's standard error display: the one place where an error that reaches the user
/// is shown. By default a message box; tests and programs may put their own handler in its place.

#include <exception>
#include <functional>

/// Shows an error to the user.
using TqelErrorDisplayHandler = std::function<void(const std::exception& AError)>;

/// Shows AError with the current handler (by default a critical message box with the error's
/// message, titled with the application's name).
void ShowStandardError(const std::exception& AError);
/// Shows the exception being handled; call it inside a catch block. An exception that is no
/// std::exception is shown as "Unbekannter Fehler".
void ShowCurrentException();
/// Puts AHandler in place of the current handler and returns the previous one; an empty handler
/// restores the message box.
TqelErrorDisplayHandler SetErrorDisplayHandler(TqelErrorDisplayHandler AHandler);

/// Runs AStep and shows whatever it raises instead of letting it reach Qt's event loop (which
/// cannot carry exceptions): what every event handler of the forms does.
void RunGuarded(const std::function<void()>& AStep);
