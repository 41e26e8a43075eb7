/*
 * Setters for the shared session state. The user, subject and question-count setters compare with
 * the stored value and emit only on a real change. The close and list setters store and announce
 * on every call, and ensureModule creates the connection module lazily.
 */
#include "core/server/session.h"

#include "core/server/tclientmodule1.h"

TSession::TSession(QObject *parent) : QObject(parent) {}

TSession::~TSession() = default;

void TSession::setUserId(qint32 id)
{
    // An unchanged id returns before the signal, so setting the same user twice emits userChanged
    // once.
    if (m_userId == id)
        return;
    m_userId = id;
    Q_EMIT userChanged(id);
}

void TSession::setTestAppId(qint32 id)
{
    if (m_testAppId == id)
        return;
    m_testAppId = id;
    Q_EMIT subjectChanged(id);
}

void TSession::setTestAppName(const QString &name)
{
    if (m_testAppName == name)
        return;
    m_testAppName = name;
    // Only the name changed; the signal still carries the current subject id, so listeners see the
    // same id as before.
    Q_EMIT subjectChanged(m_testAppId);
}

void TSession::setTestAppEName(const QString &name)
{
    if (m_testAppEName == name)
        return;
    m_testAppEName = name;
    Q_EMIT subjectChanged(m_testAppId);
}

void TSession::setTestNum(const QString &count)
{
    if (m_testNum == count)
        return;
    m_testNum = count;
    Q_EMIT testNumChanged(count);
}

void TSession::setClose(bool close)
{
    // Stored on every call with no equality check; closing is emitted for each call with true, a
    // repeated one included, and never for false.
    m_isClose = close;
    if (close)
        Q_EMIT closing();
}

void TSession::setAppListArr(TAppListArr list)
{
    m_appList = std::move(list);
    // Emitted on every call, whether or not the new list equals the old one.
    Q_EMIT appListChanged();
}

std::shared_ptr<TClientModule1> TSession::ensureModule()
{
    // Made only when neither setClientModule nor an earlier call supplied one; later calls return
    // that same module.
    if (!m_module)
        m_module = std::make_shared<TClientModule1>();
    return m_module;
}
