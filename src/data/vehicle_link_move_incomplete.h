#pragma once

#include "core/api/app_exception.h"

#include <exception>

// A vehicle move that made the new link but could neither remove the old one nor take the new one back: the
// engagement now stands on both vehicles. It prints as the failure that stopped the move.
class VehicleLinkMoveIncomplete : public AppException {
public:
    explicit VehicleLinkMoveIncomplete(std::exception_ptr cause)
        : AppException(AppException::describe(cause)), _cause(std::move(cause)) {}
    QString toString() const override { return message(); }
    const std::exception_ptr& cause() const { return _cause; }

private:
    std::exception_ptr _cause;
};
