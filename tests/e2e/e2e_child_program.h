#pragma once

#include "test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <string>

namespace inkvale::e2e {

// A second program: this test binary started again to run one child test, which reads what to
// do from one environment variable and its standard input, and says what it did on its
// standard output in lines that begin with the child's word ("restore-kill ready"). Its
// failures are kept from the rest of its output, for the parent's message.
struct ChildProgram {
    explicit ChildProgram(QByteArray word) : word(std::move(word)) {}
    ~ChildProgram() {
        if (process.state() != QProcess::NotRunning) kill();
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    QByteArray word;
    QProcess process;
    QByteArray out;
    QStringList lines;
    QStringList failures;

    bool start(const char *variable, const QString &value, const QString &childTest) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(variable), value);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
        return process.waitForStarted();
    }
    void read() {
        out += process.readAllStandardOutput();
        qsizetype end;
        while ((end = out.indexOf('\n')) >= 0) {
            const QByteArray line = out.left(end).trimmed();
            out.remove(0, end + 1);
            if (line.startsWith(word)) lines << QString::fromUtf8(line.mid(word.size()));
            else if (line.contains("Failure") || line.startsWith("Expected") || line.startsWith("Value of") ||
                     line.contains("[  FAILED  ]"))
                failures << QString::fromUtf8(line);
        }
    }
    // The first line the child said beginning so, waiting for it (the fake back end answers
    // meanwhile); empty when the child ended or said "failed" first.
    QString await(const QString &prefix, int timeoutMs = 90000) {
        QString found;
        test::waitUntil([&] {
            read();
            for (const QString &line : std::as_const(lines)) {
                if (line.startsWith(prefix) || line.startsWith(QLatin1String("failed"))) found = line;
            }
            return !found.isEmpty() || process.state() == QProcess::NotRunning;
        }, timeoutMs);
        lines.clear();
        return found.startsWith(prefix) ? found : QString();
    }
    void tell(const QString &command) {
        process.write((command + QLatin1Char('\n')).toUtf8());
        process.waitForBytesWritten(5000);
    }
    std::string why() const { return failures.join(QLatin1Char('\n')).toStdString(); }
    void kill() {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(30000);
    }
    bool quit() {
        tell(QStringLiteral("quit"));
        return test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
    }
};

// The child's side: one line of what it did, at once.
inline void childSay(const char *word, const QString &line) {
    std::printf("%s%s\n", word, qPrintable(line));
    std::fflush(stdout);
}

} // namespace inkvale::e2e
