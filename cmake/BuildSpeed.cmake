# What makes the four build folders of scripts/test cheap enough for a two-core
# machine: ccache when it is installed, lld when it is installed, and (clang)
# the Qt headers that nearly every file includes compiled once per target.
# ZR_FAST_BUILD=OFF turns all three off (a plain build, e.g. to see that every
# file includes what it uses).
option(ZR_FAST_BUILD "Use ccache, lld and precompiled Qt headers where available" ON)

# ZR_UNITY_BUILD=ON compiles each library's files in batches, one compiler run
# per batch: with g++ most of a file's compile time is reading the Qt headers,
# which a batch reads once. It is how scripts/run and scripts/test's normal build
# make the first build of ./build fit a two-core machine; the sources stay
# separate files (Sources/CMakeLists.txt names the few that cannot share a batch).
option(ZR_UNITY_BUILD "Compile the libraries' files in batches (g++ first builds)" OFF)
set(ZR_UNITY_BATCH 8)

if(ZR_FAST_BUILD)
    # The user's own launcher (a cache variable or the environment) wins.
    if(NOT CMAKE_CXX_COMPILER_LAUNCHER AND "$ENV{CMAKE_CXX_COMPILER_LAUNCHER}" STREQUAL "")
        find_program(ZR_CCACHE ccache)
        if(ZR_CCACHE)
            # Precompiled headers are only cached with these two relaxed.
            set(CMAKE_CXX_COMPILER_LAUNCHER
                ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${ZR_CCACHE})
        endif()
    endif()

    # About a hundred executables link the whole program with its debug
    # information; lld does that several times faster than the default linker.
    find_program(ZR_LLD ld.lld)
    if(ZR_LLD)
        include(CheckCXXSourceCompiles)
        set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld)
        check_cxx_source_compiles("int main() { return 0; }" ZR_HAVE_LLD)
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        if(ZR_HAVE_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
    endif()
endif()

# The Qt headers most files of the program include. Only the classes every layer
# can reach (Core, Gui, Widgets), so the list suits each of them.
set(ZR_PCH_QT
    <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
    <QObject> <QPointer> <QSharedPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
    <QVector> <QCoreApplication>
    <QImage> <QMouseEvent> <QPainter> <QPixmap>
    <QApplication> <QFrame> <QHBoxLayout> <QLabel> <QLineEdit> <QListWidget> <QMessageBox>
    <QPushButton> <QTabWidget> <QVBoxLayout> <QWidget>
    <functional> <memory> <vector>)

# Only with clang: it reads a precompiled header lazily, while g++ loads all of
# it (some 150 MB) into every file and writes the debugging information of
# every type in it into every object, which costs more than it saves.
set(ZR_PCH OFF)
if(ZR_FAST_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(ZR_PCH ON)
    # Without a time stamp in it, a header compiled again in a new folder is
    # the same file, so ccache still knows every file that includes it.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# zr_precompile_qt(<target> [TESTS]): the target compiles the common Qt headers
# once; TESTS adds Qt Test and the rest of what the test files share.
function(zr_precompile_qt target)
    if(NOT ZR_PCH)
        return()
    endif()
    set(headers ${ZR_PCH_QT})
    if("TESTS" IN_LIST ARGN)
        list(APPEND headers <QtTest> <QSignalSpy> <QTemporaryDir> <QSqlQuery> <QSqlRecord> <QMimeData>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# zr_reuse_precompiled(<target> <from>): a target whose compile flags are the
# same as <from>'s (a test beside the test support library) takes its headers
# instead of compiling them again, which for a one-file program costs as much
# as the file itself.
function(zr_reuse_precompiled target from)
    if(ZR_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
        # Its moc file is included by the source itself: the generated
        # compilation unit is empty and needs no headers.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# zr_unity(<target>): the target compiles in batches when ZR_UNITY_BUILD is on.
function(zr_unity target)
    if(ZR_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZR_UNITY_BATCH})
    endif()
endfunction()

