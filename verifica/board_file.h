#pragma once

#include "game/board.h"

#include <QLockFile>
#include <QString>

#include <memory>

// The board of the game in progress, kept in a small file so that it survives a crash or a
// power cut: written whole to a temporary file and renamed over the old one on every change,
// so the file always holds the last complete board.
class BoardFile {
public:
    explicit BoardFile(QString path);

    // The file in the user's data folder that the program uses.
    static QString defaultPath();

    struct Loaded {
        game::Board board;
        QString problem; // empty, or what was wrong with the file and where it was put
    };
    // Reads the saved board; no file is an empty board. A file that cannot be read as a board
    // is renamed aside, never overwritten, and reported; the board then starts empty.
    Loaded load();

    // Throws std::runtime_error, naming the file and the reason, when the board cannot be saved.
    void save(const game::Board& board) const;

    // Takes the board for this program, with a lock file beside it, so that a second program
    // on the same board cannot overwrite it; false when another running program holds it. A
    // lock left by a program that died is taken over. Held until the object goes.
    bool take();

    const QString& path() const { return filePath; }

private:
    QString setAside(const QString& reason);

    QString filePath;
    std::unique_ptr<QLockFile> lock;
    bool keepOff = false; // a damaged file that could not be moved aside stays untouched
};
