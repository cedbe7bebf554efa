# Shared rules for every target: strict warnings, optional sanitizers,
# precompiled headers, and a static library made of all sources in one folder.

function(reader_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror)
  if(READER_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# reader_folder_library(NAME LINKS...): every .cpp of the calling folder (not
# of its subfolders) becomes one static library whose public include
# directory is the repository root.
function(reader_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  reader_warnings(${name})
  # A library over widgets, its own or through one of ours, takes the
  # widgets' precompiled header; the others that of Qt's core.
  set(pch reader_pch_core)
  foreach(link IN LISTS ARGN)
    if(TARGET ${link})
      get_target_property(link_pch ${link} READER_PCH)
      if(link STREQUAL "Qt6::Widgets" OR link_pch STREQUAL "reader_pch_widgets")
        set(pch reader_pch_widgets)
      endif()
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES READER_PCH ${pch})
  target_precompile_headers(${name} REUSE_FROM ${pch})
  if(READER_SANITIZE)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# Parsing the same Qt, standard library and gtest headers again for every
# file was most of the build. Each kind of target reuses one precompiled
# header of them, made once per build tree by reader_pch_maker(NAME HEADERS
# LINKS...). GCC takes a precompiled header only where every macro defined
# when it was made is defined alike (-Winvalid-pch with -Werror fails the
# build otherwise), so a maker links no part of Qt, gtest or httplib that
# some of its users do not: each brings QT_*_LIB, GTEST_* or CPPHTTPLIB_*
# macros. QApplication stays out: its qApp would replace QCoreApplication's
# in files that never asked for it. GCC 12 drops the headers' own #pragma GCC
# diagnostic from a precompiled header: a file then warned about code in a
# header skips it (SKIP_PRECOMPILE_HEADERS).
set(reader_pch_core_headers <algorithm> <functional> <map> <memory> <optional> <stdexcept> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QString> <QStringList>
  <QTimer> <QUrl>)
set(reader_pch_widgets_headers ${reader_pch_core_headers}
  <QAction> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton> <QScrollBar> <QWidget>)
set(reader_pch_test_headers <gtest/gtest.h> <QElapsedTimer> <QTemporaryDir>)
function(reader_pch_maker name headers)
  # CMake makes no precompiled header for a target with no file to compile.
  file(CONFIGURE OUTPUT ${name}.cpp CONTENT "")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
  reader_warnings(${name})
endfunction()
