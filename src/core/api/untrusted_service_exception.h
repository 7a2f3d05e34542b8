#pragma once

#include "core/api/general_exception.h"

#include <QString>

#include <exception>

// The data service (or its image store) was reached over HTTPS but the secure connection was refused: its
// certificate did not pass the check against the system's trusted authorities (unknown issuer, another name,
// expired...) or no secure connection could be made. Nothing was sent, the access key included. It is not the
// network being down: the app does not go offline over it and no read answers it from the cache, since the user
// (and whoever runs the service) must see it.
class UntrustedServiceException : public GeneralException {
public:
    using GeneralException::GeneralException;

    // Whether the failure is one.
    static bool is(const std::exception_ptr& failure) { return holds<UntrustedServiceException>(failure); }
};
