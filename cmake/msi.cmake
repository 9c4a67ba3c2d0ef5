# The Windows Installer packages' names and versions, which the windows builds make and the wine
# builds' tests install; and, in a Windows build, how one is made from its .wxs.

# Windows Installer compares the first three parts of a version, so the package's version is the
# project's in three parts; the tests' newer package differs from it in the third.
set(patch 0)
if(PROJECT_VERSION_PATCH)
  set(patch ${PROJECT_VERSION_PATCH})
endif()
set(QUIZ_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch})
math(EXPR patch "${patch} + 1")
set(QUIZ_MSI_NEWER_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch})

# The package's name for an architecture of Wine's (win64 or win32), in VARIABLE.
function(quiz_msi_name variable wine_arch version)
  if(wine_arch STREQUAL "win64")
    set(${variable} ${PROJECT_NAME}-${version}-x64.msi PARENT_SCOPE)
  else()
    set(${variable} ${PROJECT_NAME}-${version}-x86.msi PARENT_SCOPE)
  endif()
endfunction()

if(NOT WIN32)
  return()
endif()

# wixl writes every text through the system's code page, which WINDOWS_LANGUAGE sets: with any
# other than Russian's (1251) it drops each Cyrillic character, and shortcuts and names come out
# empty. Nor does it set the database's code page, without which Windows reads those bytes as
# another alphabet; msibuild then sets it, importing the _ForceCodepage table, and must itself
# read the database as 1251.
find_program(QUIZ_WIXL wixl)
find_program(QUIZ_MSIBUILD msibuild)
if(NOT QUIZ_WIXL OR NOT QUIZ_MSIBUILD)
  message(FATAL_ERROR "The Windows Installer package needs wixl and msibuild: apt-get install "
                      "wixl msitools")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/msi/_ForceCodepage.idt "\n\n1251\t_ForceCodepage\n")

# The architecture's Upgrade code, which every version of its package keeps, so that a newer
# one finds the installed one and replaces it. Never change them. QUIZ_WINDOWS_ARCH is the
# build's, win64 or win32.
if(QUIZ_WINDOWS_ARCH STREQUAL "win64")
  set(quiz_msi_arch x64)
  set(quiz_msi_upgrade_code 034FD242-4FF2-4FA5-B6FD-1BF2C9233C48)
  set(quiz_msi_program_files ProgramFiles64Folder)
  set(quiz_msi_win64 yes)
else()
  set(quiz_msi_arch x86)
  set(quiz_msi_upgrade_code E24441C7-3ACB-4C71-B962-B217013AAF21)
  set(quiz_msi_program_files ProgramFilesFolder)
  set(quiz_msi_win64 no)
endif()

# The package of VERSION at OUTPUT, holding the game, its README and its licence, built with the
# target TARGET_NAME. Its Product code follows from the version and the architecture alone, so
# that a package built again of the same version is the same product to Windows, not a second
# one beside it.
function(quiz_msi target_name output version)
  string(UUID product_code NAMESPACE BA1415D2-A694-42AA-81C5-EC584E796CE1
         NAME "${quiz_msi_arch} ${version}" TYPE SHA1 UPPER)
  set(wxs ${PROJECT_SOURCE_DIR}/package/windows/timesquiz.wxs)
  # wixl takes no absolute path to a file, only one from the folder it runs in.
  set(files
    Exe=quiz/$<TARGET_FILE_NAME:timesquiz> Readme=README.txt Licence=LICENSE.txt
    Icon=quiz/timesquiz.ico)
  set(defines)
  foreach(define Version=${version} ProductCode=${product_code}
      UpgradeCode=${quiz_msi_upgrade_code} ProgramFiles=${quiz_msi_program_files}
      Win64=${quiz_msi_win64} Publisher=${QUIZ_COPYRIGHT_HOLDER} ${files})
    list(APPEND defines -D ${define})
  endforeach()
  # Made under another name and renamed once whole, so that a failed step leaves no package.
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E env WINDOWS_LANGUAGE=ru
            ${QUIZ_WIXL} -a ${quiz_msi_arch} ${defines} -o ${output}.part ${wxs}
    COMMAND ${CMAKE_COMMAND} -E env WINDOWS_LANGUAGE=ru
            ${QUIZ_MSIBUILD} ${output}.part -i ${PROJECT_BINARY_DIR}/msi/_ForceCodepage.idt
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.part ${output}
    DEPENDS timesquiz ${wxs} ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
            ${PROJECT_BINARY_DIR}/quiz/timesquiz.ico
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS ${output})
endfunction()
