#include "template_export/HeldOutput.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace zaldora {

namespace {

constexpr qint64 copyBytes = qint64{1} << 20;

} // namespace

HeldOutput::HeldOutput(QIODevice& target)
    : m_target(target), m_held(QDir::tempPath() + QStringLiteral("/zaldora-XXXXXX"))
{
}

HeldOutput::~HeldOutput() = default;

bool HeldOutput::fail(const QString& reason)
{
    setErrorString(reason);
    return false;
}

bool HeldOutput::open()
{
    if (!m_held.open())
        return fail(m_held.errorString());
    // Unlinked at once: nothing is left behind, however the program ends.
    m_held.setAutoRemove(false);
    QFile::remove(m_held.fileName());
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool HeldOutput::drop()
{
    if (m_held.seek(0) && m_held.resize(0))
        return true;
    return fail(m_held.errorString());
}

bool HeldOutput::release()
{
    if (m_released)
        return true;
    m_released = true;
    if (!m_held.flush() || !m_held.seek(0))
        return fail(m_held.errorString());
    const auto buffer = std::make_unique_for_overwrite<char[]>(copyBytes);
    for (;;) {
        const qint64 got = m_held.read(buffer.get(), copyBytes);
        if (got < 0)
            return fail(m_held.errorString());
        if (got == 0)
            break;
        if (m_target.write(buffer.get(), got) != got)
            return fail(m_target.errorString());
    }
    m_held.close();
    return true;
}

qint64 HeldOutput::readData(char*, qint64) { return -1; }

qint64 HeldOutput::writeData(const char* data, qint64 size)
{
    QIODevice& to = m_released ? m_target : static_cast<QIODevice&>(m_held);
    const qint64 written = to.write(data, size);
    if (written != size)
        setErrorString(to.errorString());
    return written;
}

} // namespace zaldora
