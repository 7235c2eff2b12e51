# lettrino_layer(<folder> DEPS <libraries...>)
# One static library per source folder, made of every .cpp/.h in it, so that adding a unit
# needs no edit here. Includes are written from the repository root: "storage/uFile.h".
function(lettrino_layer folder)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    add_library(lettrino_${folder} STATIC ${sources} ${headers})
    set(scope PUBLIC)
  else()
    add_library(lettrino_${folder} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(sources)
    # One section per function, so that the program's link can put the code a start runs
    # side by side (app/CMakeLists.txt).
    target_compile_options(lettrino_${folder} PRIVATE -ffunction-sections)
  endif()
  target_include_directories(lettrino_${folder} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(lettrino_${folder} ${scope} ${L_DEPS})
endfunction()

# lettrino_test(<name> [SOURCES <files...>] LIBS <libraries...> [LOCK <resource>]
#               [FIXTURES <fixtures...>])
# A GoogleTest executable; without SOURCES it takes every .cpp of the current folder. Tests of
# one LOCK never run at the same time (X servers started side by side can race for a display);
# FIXTURES names CTest fixtures that run before them.
# Tests run headless (offscreen Qt, no audio device) with a private HOME and XDG folders.
function(lettrino_test name)
  cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS;FIXTURES" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    LETTRINO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    LETTRINO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LETTRINO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Tests (and their discovery) run through env with a headless, private environment. Passed
  # as an ENVIRONMENT property, gtest_discover_tests would keep only its first entry.
  set(home ${PROJECT_BINARY_DIR}/testhome)
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy HOME=${home} XDG_CONFIG_HOME=${home}/.config
    XDG_STATE_HOME=${home}/.local/state XDG_RUNTIME_DIR=${home}/run ${LETTRINO_SANITIZER_ENV})
  # Labelled with the executable's name: `ctest -L test_frame` runs one program's tests.
  set(properties LABELS ${name})
  if(T_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
