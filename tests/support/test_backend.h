#pragma once

#include <QString>

// A CUPS backend of the tests' own, installed with PrivateScheduler::installBackend() as
// "cartelle-test". Its device URI says how the printer behaves:
//   cartelle-test:print        prints at once
//   cartelle-test:slow         takes two seconds a job
//   cartelle-test:media-empty  runs out of paper: says so and stops the queue, keeping the job
//   cartelle-test:fail         fails the job after a second (so that the job is confirmed
//                              first), and the queue's error policy decides the rest
//   cartelle-test:broken       (or any other) fails the job at once
inline const QString testBackend = QStringLiteral(R"(#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct cartelle-test "Unknown" "Test printer"'
    exit 0
fi
case "${DEVICE_URI#cartelle-test:}" in
print) cat "${6:-/dev/stdin}" >/dev/null; exit 0 ;;
slow) sleep 2; cat "${6:-/dev/stdin}" >/dev/null; exit 0 ;;
media-empty)
    echo "STATE: +media-empty-error" >&2
    echo "ERROR: Cassetto 1 vuoto" >&2
    exit 4 ;;  # stop the queue, keep the job
fail)
    sleep 1
    echo "ERROR: Guasto del motore" >&2
    exit 1 ;;  # failed: the queue's error policy decides
esac
exit 1
)");
