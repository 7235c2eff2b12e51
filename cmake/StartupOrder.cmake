# lettrino_startup_order(<target> <list>)
# Links <target> with the functions named in <list> (one symbol a line, written by
# scripts/startup-order) side by side at the front of its code, so that a start maps the few
# hundred kilobytes it runs instead of the whole program. The linker's own default script is
# taken for the target's options and the list put at the head of its .text: the layout stays the
# linker's, and the code stays in the one .text section that debuggers and profilers expect.
# Without a GNU ld that prints its script, the target links as it always did.
function(lettrino_startup_order target list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  get_target_property(options ${target} LINK_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/startup-order)
  file(WRITE ${dir}/main.cpp "int main() { return 0; }\n")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${options} -Wl,--verbose main.cpp -o main
    WORKING_DIRECTORY ${dir} OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
  set(anchor "    *(.text.unlikely .text.*_unlikely .text.unlikely.*)")
  string(FIND "${verbose}" "${anchor}" at)
  if(failed OR at EQUAL -1 OR NOT verbose MATCHES "\n=+\n(.*)\n=+\n")
    message(STATUS "Start-up code order: the linker's default script is unknown; left out")
    unset(LETTRINO_STARTUP_ORDER CACHE)
    return()
  endif()
  set(script "${CMAKE_MATCH_1}")

  file(STRINGS ${list} functions REGEX "^[A-Za-z_]")
  # The compiler's own start-only code (main, static constructors) and the few helpers the C
  # and compiler runtimes link in statically (CPU features, atexit) first, then the list.
  set(head "    *(.text.startup .text.startup.*)\n    *libgcc.a:*(.text .text.*)\n    *libc_nonshared.a:*(.text .text.*)\n")
  foreach(function IN LISTS functions)
    if(function MATCHES "^(.*)\\.cold$")
      string(APPEND head "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
    else()
      string(APPEND head "    *(.text.${function})\n")
    endif()
  endforeach()
  string(REPLACE "${anchor}" "${head}${anchor}" script "${script}")
  file(CONFIGURE OUTPUT ${dir}/lettrino.ld CONTENT "${script}")

  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-T,${dir}/lettrino.ld" LETTRINO_STARTUP_ORDER)
  if(LETTRINO_STARTUP_ORDER)
    target_link_options(${target} PRIVATE "-Wl,-T,${dir}/lettrino.ld")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/lettrino.ld)
  endif()
endfunction()
