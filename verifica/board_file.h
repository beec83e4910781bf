#pragma once

#include "game/evening.h"

#include <QLockFile>
#include <QString>

#include <memory>

// The evening's games, the one in progress among them, kept in a small file so that they
// survive a crash or a power cut: written whole to a temporary file and renamed over the old one
// on every change, so the file always holds the last complete record. A board kept by the
// earlier program is read as the evening's first game.
class BoardFile {
public:
    explicit BoardFile(QString path);

    // The file in the user's data folder that the program uses.
    static QString defaultPath();

    struct Loaded {
        game::Evening evening;
        QString problem; // empty, or what was wrong with the file and where it was put
    };
    // Reads the saved evening; no file is a new evening. A file that cannot be read as a board
    // is renamed aside, never overwritten, and reported; the board then starts empty.
    Loaded load();

    // Throws std::runtime_error, naming the file and the reason, when the board cannot be saved.
    void save(const game::Evening& evening) const;

    // Takes the board for this program, with a lock file beside it, so that a second program
    // on the same board cannot overwrite it. A lock left by a program that died is taken over.
    // Held until the object goes.
    struct Taking {
        enum Outcome { taken, heldElsewhere, cannotWrite } outcome;
        QString problem; // for the operator, when not taken: a full disk is said as one
    };
    Taking take();
    bool isTaken() const { return lock != nullptr; }

    const QString& path() const { return filePath; }

private:
    QString setAside(const QString& reason);

    QString filePath;
    std::unique_ptr<QLockFile> lock;
    bool keepOff = false; // a damaged file that could not be moved aside stays untouched
};
