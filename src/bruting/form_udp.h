#pragma once
// The sensor link checker: sends a request text to a distance sensor over UDP and shows its
// reply. Only datagrams from the address and port the requests go to are taken. Nothing in the
// station opens it.
#include <QHostAddress>
#include <QWidget>

class Station;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QUdpSocket;

class Form_UDP : public QWidget {
    Q_OBJECT
public:
    explicit Form_UDP(Station& st);

    QLineEdit* address = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* text = nullptr;
    QLineEdit* loopcnt = nullptr;
    QPlainTextEdit* responce = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;  // "&Start"
    QPushButton* Command2 = nullptr;  // "S&top"
    QPushButton* Command3 = nullptr;  // "CLEAR"
    QLabel* status2 = nullptr;
    QLabel* Status1 = nullptr;
    QTimer* Timer1 = nullptr;
    QUdpSocket* Winsock1 = nullptr;

    // The largest reply taken; longer datagrams are dropped.
    static constexpr qint64 MaxReplyBytes = 512;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer1_Timer();
    void Winsock1_DataArrival();
    // Requests sent in the current loop.
    int SentCount() const { return count_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Station& st_;
    int count_ = 0;
    int loops_ = 0;
    QHostAddress peer_;
    quint16 peerPort_ = 0;
};
