#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

// The real companion server on a free loopback port with a fresh SQLite database.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();
    // Empty on success, else why the server could not be started.
    [[nodiscard]] QString start();
    [[nodiscard]] QUrl root() const { return m_root; }
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_root;
};
