#include "app/requestport.h"

#include "widgets/busyindicator.h"
#include "core/server/catalogue.h"
#include "pages/page.h"
#include "core/server/tclientmodule1.h"
#include "app/tmainstate.h"

#include <QEventLoop>

TRequestPort::TRequestPort(TMainState &state, TBusyIndicator &busy, QObject *parent)
    : QObject(parent), m_state(state), m_busy(busy)
{
}

std::shared_ptr<TClientModule1> TRequestPort::ensureModule()
{
    if (!m_module)
        m_module = std::make_shared<TClientModule1>();
    return m_module;
}

bool TRequestPort::GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId)
{
    TPage *page = m_pageOf ? m_pageOf(FunctionName) : nullptr;
    RequestInput input;
    input.FunctionName = FunctionName;
    input.DeleteId = DeleteId;
    input.initialFlag = flag;
    input.appid = m_state.TestAppId;
    input.userid = m_state.UserId;
    if (FunctionName == QLatin1String("AppList")) {
        if (m_state.Memo_AppList.isEmpty())
            m_state.Memo_AppList = EmbeddedAppListText();
        input.appListText = m_state.Memo_AppList;
    }
    input.currentCounts = m_state.UserTestsClassCountArr;
    if (page) {
        page->prepareRequest(input);
        page->requestStarting(FunctionName);
    }
    const auto state = StartRequest(ensureModule(), input, m_timing);

    // The worker wakes this loop when it ends, and the watcher when the
    // request's window has passed; closing the window ends the wait as well.  Events (clicks, repaints, timers, nested requests) are
    // handled meanwhile.
    QEventLoop wait;
    state->setNotify([&wait] { QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection); });
    const auto connection = connect(this, &TRequestPort::closing, &wait, &QEventLoop::quit);
    m_busy.beginWait();
    while (!state->finished() && !m_state.isClose)
        wait.exec();
    m_busy.endWait();
    state->setNotify(nullptr);
    disconnect(connection);

    RequestOutput output = state->output();
    const bool completed = state->ThreadDataFlg.load(std::memory_order_acquire);
    const bool isDelete = completed && output.isDelete;
    installRecords(output);
    if (page)
        page->requestEnded(FunctionName, completed || m_state.isClose, output);
    flag = isDelete;
    return completed;
}

// The records every page shares; a page installs its own list.
void TRequestPort::installRecords(RequestOutput &output)
{
    if (output.appList)
        m_state.AppListArr = std::move(*output.appList);
    if (output.testClass)
        m_state.TestClassArr = std::move(*output.testClass);
    if (output.classCount)
        m_state.UserTestsClassCountArr = std::move(*output.classCount);
    if (output.testHelp)
        m_state.TestHelpArr = std::move(*output.testHelp);
    if (output.testType)
        m_state.TestTypeArr = std::move(*output.testType);
}
