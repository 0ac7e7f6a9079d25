// An output that cannot be rewound (standard output, a pipe, a device), held back until it
// is known that what was written stays: until then the bytes go into an unlinked temporary
// file, which can still be emptied; once released, they are copied to the output and what
// follows goes straight through.
#pragma once

#include <QIODevice>
#include <QString>

namespace zaldora {

class HeldOutput : public QIODevice {
public:
    explicit HeldOutput(QIODevice& target);
    ~HeldOutput() override;
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // Opens the temporary file for writing; false when it cannot be made.
    bool openHeld();
    // Forgets what is held; false when the temporary file could not be emptied.
    bool drop();
    // Copies what is held to the output; later writes go straight to it. False when the
    // temporary file could not be read or the output refused a write.
    bool release();
    bool released() const noexcept { return m_released; }

    // When the temporary file failed (it could not be made, written, emptied or read): the
    // German message naming the folder for temporary files and the real reason; else empty.
    // A failure of the output itself is its own, in errorString().
    const QString& heldFailure() const noexcept { return m_heldFailure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool failHeld(int error);
    bool fail(const QString& reason);

    QIODevice& m_target;
    QString m_folder; // the folder for temporary files
    int m_fd = -1;
    bool m_released = false;
    QString m_heldFailure;
};

} // namespace zaldora
