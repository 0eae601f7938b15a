# orvandel_embed_version(<target>
#     [FILE_VERSION 3.2.1.0] [PRODUCT_VERSION <a.b.c.d>]
#     [LANGUAGE 0x0409] [CODEPAGE 1200]          the main translation
#     [EXTRA_TRANSLATIONS 0x0809/1252 ...]       further translations
#     [STRINGS Key=Value ... 0x0809/1252:Key=Value ...]   added to, or replacing, the defaults
#     [OMIT_STRINGS Key ...] [NO_FIXED_INFO])
#
# Builds the version block into <target>'s executable file, in a section of its own that
# CFileVersionInfo reads back from the file at run time. Call it in the directory that
# creates <target>.
function(orvandel_embed_version target)
  cmake_parse_arguments(PARSE_ARGV 1 V "NO_FIXED_INFO"
    "FILE_VERSION;PRODUCT_VERSION;LANGUAGE;CODEPAGE"
    "EXTRA_TRANSLATIONS;STRINGS;OMIT_STRINGS")
  if(V_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvandel_embed_version: unknown arguments ${V_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT V_FILE_VERSION)
    set(V_FILE_VERSION "${Orvandel_VERSION}")
  endif()
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION "${V_FILE_VERSION}")
  endif()
  if(NOT V_LANGUAGE)
    set(V_LANGUAGE 0x0409)
  endif()
  if(NOT V_CODEPAGE)
    set(V_CODEPAGE 1200)
  endif()

  set(tab "\t")
  set(d "")
  if(V_NO_FIXED_INFO)
    string(APPEND d "no_fixed_info\n")
  endif()
  string(APPEND d "file_version${tab}${V_FILE_VERSION}\n")
  string(APPEND d "product_version${tab}${V_PRODUCT_VERSION}\n")
  string(APPEND d "translation${tab}${V_LANGUAGE}${tab}${V_CODEPAGE}\n")
  foreach(t IN LISTS V_EXTRA_TRANSLATIONS)
    string(REPLACE "/" "${tab}" t "${t}")
    string(APPEND d "translation${tab}${t}\n")
  endforeach()
  string(TIMESTAMP year "%Y" UTC)
  foreach(kv
      "CompanyName=Orvandel developers"
      "FileDescription=Orvandel IP camera administration"
      "FileVersion=${V_FILE_VERSION}"
      "InternalName=${target}"
      "LegalCopyright=Copyright (C) ${year} Orvandel developers"
      "OriginalFileName=$<TARGET_FILE_NAME:${target}>"
      "ProductName=Orvandel"
      "ProductVersion=${V_PRODUCT_VERSION}"
      ${V_STRINGS})
    set(where "*")
    if(kv MATCHES "^(0x[0-9A-Fa-f]+/[0-9]+):(.*)$")
      set(where "${CMAKE_MATCH_1}")
      set(kv "${CMAKE_MATCH_2}")
    endif()
    string(FIND "${kv}" "=" eq)
    if(eq LESS 1)
      message(FATAL_ERROR "orvandel_embed_version: expected Key=Value, got '${kv}'")
    endif()
    string(SUBSTRING "${kv}" 0 ${eq} key)
    math(EXPR eq "${eq} + 1")
    string(SUBSTRING "${kv}" ${eq} -1 value)
    string(APPEND d "string${tab}${where}${tab}${key}${tab}${value}\n")
  endforeach()
  foreach(key IN LISTS V_OMIT_STRINGS)
    string(APPEND d "omit${tab}${key}\n")
  endforeach()

  set(description "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.txt")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp")
  file(GENERATE OUTPUT "${description}" CONTENT "${d}")
  add_custom_command(OUTPUT "${source}"
    COMMAND orvandel-version-gen "${description}" "${source}"
    DEPENDS orvandel-version-gen "${description}"
    COMMENT "Version block of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
endfunction()
