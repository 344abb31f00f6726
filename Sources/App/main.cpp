// Entry point of Tarvo Zudorirer.
#include "zrmainwindow.h"
#include "zrconstants.h"
#include "zrglintegration.h"
#include "zrinspection.h"
#include "zrlog.h"
#include "zrsessionsignals.h"
#include "zrsingleapplication.h"
#include "zrshellconstants.h"

#include <QFile>

int main(int argc, char** argv)
{
    // Declared outside the block so the exit code outlives it. Leaving the block destroys the
    // window first, then the application object it depends on.
    int result = 0;
    ZRGlIntegration::avoidUnlessAsked();
    {
        ZRSingleApplication app(argc, argv, true);
        ZRGlIntegration::settle();
        QCoreApplication::setOrganizationName(QLatin1String(ZR::kOrganisation));
        // A second start leaves here, before any handler or window exists, and exits with 0
        // whether or not the message got through.
        if (app.isRunning()) {
            app.sendMessage(QLatin1String(ZR::kAnotherInstanceMessage), ZR::kAnotherInstanceTimeoutMs);
            return 0;
        }

        // From here the session's end waits in its pipe until the window's close takes it.
        ZRSessionSignals::instance();
        ZRInspection::installIfAsked(&app);
        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        window.closeOnSessionSignals();

        QFile styleSheet(QString::fromLatin1(ZR::kStyleSheet));
        // A style sheet that can't be opened is only logged; the program goes on without it.
        if (styleSheet.open(QIODevice::ReadOnly)) {
            ZR_LOG("Opened successfully");
            app.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
            styleSheet.close();
        } else {
            ZR_LOG("Failed to open");
        }

        result = app.exec();
    }
    return result;
}
