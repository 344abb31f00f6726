// The yardstick of the process memory benchmark: a minimal Qt Widgets program,
// nothing of ours in it: a 1280x690 window of 48 labels, each showing a pixmap.
// Prints "shown" once the window is on screen, then idles until it is ended.
#include <QApplication>
#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(1280, 690);
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 48; ++i) {
        QPixmap pixmap(150, 100);
        pixmap.fill(QColor::fromHsv(i * 7, 200, 200));
        auto* label = new QLabel(&window);
        label->setPixmap(pixmap);
        grid->addWidget(label, i / 8, i % 8);
    }
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll.stop();
        std::printf("shown\n");
        std::fflush(stdout);
    });
    poll.start(50);
    return app.exec();
}
