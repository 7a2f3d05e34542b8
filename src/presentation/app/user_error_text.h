#pragma once

#include <QString>

#include <exception>

// The one place that turns a failure into the text a notice shows: the service's refusals in the app's words, never
// its raw answer (which stays in the console line of the failure); every other failure as it prints.
namespace UserErrorText {
QString of(const std::exception_ptr& failure);
// The words for a status the service answered with.
QString forServiceStatus(int status);
} // namespace UserErrorText
