#pragma once

#include <QApplication>

#include "timed_events.h"

namespace tillora::bench {

// The application of a screen bench, naming the longest event it handed out.
using TimedApplication = TimedEvents<QApplication>;

} // namespace tillora::bench
