#pragma once

#include <QCoro/QCoroTask>

class DatabaseHelper;

// The memory of a board's first load made ready in the idle time after the login (see HeapWarmUp): each thread such
// a load runs on touches about as much as it took there on a 1,000-resource board (10,000 engagements), measured
// thread by thread. The UI thread's share goes a megabyte per turn of its event loop, so the window stays responsive.
namespace AfterLoginWarmUp {

QCoro::Task<> run(DatabaseHelper& cache);

} // namespace AfterLoginWarmUp
