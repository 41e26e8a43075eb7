// The TCP/IP transport, each figure beside its reference in the same run:
// - a call through ServerProxy on loopback against a raw socket exchange of
//   the same bytes with the same stand-in service (goal: within 1.5x);
// - a 5 MB object answer read from the stream and decoded into the record
//   class against parsing the same JSON with QJsonDocument and copying its
//   strings (goal: within 1.3x).
//
//   build/dev/bench/bench_tcp [rounds]

#include "benchsupport.h"
#include "benchdata.h"
#include "core/server/data_structure.h"
#include "core/server/dswire.h"
#include "serviceprocess.h"
#include "core/server/tclientmodule1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Takes a copy to sort; with an even count it picks the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Index min(n−1, floor(0.99·n)): 10000 samples give index 9900, and a single sample gives index 0.
double percentile99(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(v.size() * 0.99))];
}

// A connection that sends bytes and reads the known number of answer bytes.
class RawConnection
{
public:
    // Connects to loopback on the given port. TCP_NODELAY sends each small request at once instead
    // of holding it back under Nagle's algorithm.
    explicit RawConnection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawConnection() { ::close(m_fd); }
    // Sends the whole request, then reads until exactly `answer` bytes have arrived and aborts if
    // the peer closes or recv fails. Each count must match the answer's length exactly: a smaller
    // one leaves bytes behind for the next exchange, and a larger one blocks. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a SIGPIPE that ends the process.
    QByteArray exchange(const QByteArray &out, qsizetype answer)
    {
        ::send(m_fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        // The buffer skips zero-filling because every byte is written before it is returned.
        QByteArray in(answer, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < answer) {
            const ssize_t n = ::recv(m_fd, in.data() + got, size_t(answer - got), 0);
            if (n <= 0)
                std::abort();
            got += n;
        }
        return in;
    }

private:
    int m_fd = -1;
};

void callLatency(const ServiceProcess &service, int rounds)
{
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
    module->ConnectAppServer();
    auto proxy = module->ServerProxy();
    // The raw connection makes its own opening exchanges in order (filter query, connect,
    // prepare), after which only the execute request is repeated.
    RawConnection raw(service.appPort());
    raw.exchange(DSWire::kFilterQuery, 5);
    const QByteArray login = R"({"method":"connect","params":[{"DSAuthenticationUser":"q","DSAuthenticationPassword":"m"}]})";
    raw.exchange(login, 27);
    const QByteArray prepare =
        R"({"method":"prepare","params":[-1,false,"DataSnap.ServerMethod","TServerMethods1.GetOnlineCount"]})";
    raw.exchange(prepare, 104);
    const QByteArray execute = QByteArray("{\"method\":\"execute\",\"params\":[{\"handle\":[0]},{\"data\":[1,\xC0]}]}", 61);
    // 200 untimed calls each way warm up both connections before any timing.
    for (int i = 0; i < 200; ++i) { // warm up both
        proxy->GetOnlineCount();
        raw.exchange(execute, 44);
    }
    // Interleaved, one of each per round: the machine's state (which core,
    // how deeply it slept) changes loopback round trips several-fold from
    // one second to the next, and both must meet the same states.
    std::printf("GetOnlineCount on loopback, %d interleaved rounds x 5:\n", rounds);
    std::vector<double> oursMedians, rawMedians, ratios, oursAll, rawAll;
    // Five repetitions. Each ratio compares medians from the same repetition, and sorting the
    // ratios gives the spread at front and back, with their median at index 2.
    for (int rep = 0; rep < 5; ++rep) {
        std::vector<double> ours, bare;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            if (proxy->GetOnlineCount().isEmpty())
                std::abort();
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            raw.exchange(execute, 44);
            bare.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        oursMedians.push_back(median(ours));
        rawMedians.push_back(median(bare));
        ratios.push_back(median(ours) / median(bare));
        // Every single sample is also kept, so the p99 is taken over all 5 × rounds calls.
        oursAll.insert(oursAll.end(), ours.begin(), ours.end());
        rawAll.insert(rawAll.end(), bare.begin(), bare.end());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  ServerProxy call        median %.3f ms (repetitions %.3f..%.3f)  p99 %.3f ms\n", median(oursMedians),
                *std::min_element(oursMedians.begin(), oursMedians.end()),
                *std::max_element(oursMedians.begin(), oursMedians.end()), percentile99(oursAll));
    std::printf("  raw socket, same bytes  median %.3f ms (repetitions %.3f..%.3f)  p99 %.3f ms\n", median(rawMedians),
                *std::min_element(rawMedians.begin(), rawMedians.end()),
                *std::max_element(rawMedians.begin(), rawMedians.end()), percentile99(rawAll));
    std::printf("  ratio (median of repetitions) %.2fx, spread %.2f..%.2f (goal <= 1.5x)\n", median(ratios),
                ratios.front(), ratios.back());
    module->shutdown();
}

// Adds 500 rows per step until the ASCII-escaped JSON, the form that is sent, reaches 5 MiB. The
// result lies between 5 MiB and 5 MiB plus one batch.
QByteArray bigNotesJson()
{
    TUserInfoObject big;
    big.msg = QStringLiteral("ok");
    for (int i = 0; DSWire::asciiJson(ObjectToJson(big)).size() < 5 * 1024 * 1024; i += 500)
        AddNoteRows(big, i, 500);
    return DSWire::asciiJson(ObjectToJson(big));
}

void decode5MB()
{
    const QByteArray json = bigNotesJson();
    // The row holds two null fields, then the JSON field.
    const QByteArray row = DSWire::nullField() + DSWire::nullField() + DSWire::jsonField(json);
    const QByteArray reply = "{\"result\":[{\"rows\":[0]}," + DSWire::dataBlock(row) + "]}";

    // Ours: the reply read from the stream in 64 KB pieces, as from a socket,
    // the block decoded and the object copied into the record class.
    auto ours = [&] {
        qsizetype pos = 0;
        // Each refill hands over up to 64 KB from the reply; once the reply is used up it appends
        // nothing.
        DSWire::StreamReader r([&](QByteArray &b) {
            const qsizetype n = qMin<qsizetype>(65536, reply.size() - pos);
            b.append(reply.constData() + pos, n);
            pos += n;
        });
        r.expect('{');
        r.expectKey("result");
        r.expect('[');
        QByteArray out;
        // Walks the objects of the result array, keeping only the value under "data" and skipping
        // any other key such as "rows".
        do {
            r.expect('{');
            const QString key = r.readString();
            r.expect(':');
            if (key == QLatin1String("data")) {
                out = DSWire::readDataValue(r);
            } else {
                r.skipValue();
            }
            r.expect('}');
        } while (r.accept(','));
        qsizetype at = 0;
        // Fields are read in the order they were written, so after the two null fields `at` points
        // at the JSON field.
        DSWire::readField(out, at, DSWire::Int32);
        DSWire::readField(out, at, DSWire::Int32);
        const QJsonValue value = DSWire::fieldValue(DSWire::readField(out, at, DSWire::JsonValue));
        auto object = ExpectObject<TUserInfoObject>(JsonValueToObject(value));
        if (object->testsid.isEmpty())
            std::abort();
    };
    // The reference: the same JSON parsed by QJsonDocument, every string copied.
    auto reference = [&] {
        // The reference parses the bare JSON, without the wire framing, and copies every string of
        // each column under "fields".
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        const QJsonObject fields = o.value(QLatin1String("fields")).toObject();
        QList<QStringList> columns;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            QStringList column;
            for (const QJsonValue &v : it.value().toArray())
                column.append(v.toString());
            columns.append(column);
        }
        if (columns.isEmpty())
            std::abort();
    };
    // One untimed run of each warms the caches first.
    ours();
    reference();
    std::vector<double> ratios, oursMs, refMs;
    // Nine repetitions alternate the two; each figure is the median of three runs.
    for (int rep = 0; rep < 9; ++rep) {
        const double a = median(measure(3, ours));
        const double b = median(measure(3, reference));
        oursMs.push_back(a);
        refMs.push_back(b);
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("5 MB object answer (%.1f MB JSON block, ASCII-escaped as the server writes it), 9 x 3 runs:\n",
                json.size() / 1048576.0);
    std::printf("  stream + block + record     median %.1f ms\n", median(oursMs));
    std::printf("  QJsonDocument + copy        median %.1f ms\n", median(refMs));
    std::printf("  ratio %.2fx, spread %.2f..%.2f (goal <= 1.3x)\n", median(ratios), ratios.front(), ratios.back());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::LoadReport load;
    // Defaults to 2000 rounds per repetition.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    ServiceProcess service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "bench: the stand-in service did not start\n");
        return 1;
    }
    callLatency(service, rounds);
    decode5MB();
    return 0;
}
