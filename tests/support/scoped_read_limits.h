#pragma once

#include "data/repositories/detail/repository_helper.h"

// Small read limits for one test, so that a few rows reach them; the defaults come back when it ends.
class ScopedReadLimits {
public:
    // idsPerRequest 0: the default.
    explicit ScopedReadLimits(qsizetype rows, qsizetype idsPerRequest = 0) {
        RepositoryHelper::setReadLimits(rows, idsPerRequest);
    }
    ~ScopedReadLimits() { RepositoryHelper::setReadLimits(0, 0); }
    ScopedReadLimits(const ScopedReadLimits&) = delete;
    ScopedReadLimits& operator=(const ScopedReadLimits&) = delete;
};
