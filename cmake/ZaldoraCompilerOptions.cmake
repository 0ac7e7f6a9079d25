# Warnings and sanitizers for every target of the project, through one interface library.
add_library(zaldora_options INTERFACE)
target_compile_options(zaldora_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
if(ZALDORA_WERROR)
  target_compile_options(zaldora_options INTERFACE -Werror)
endif()
if(ZALDORA_SANITIZE)
  target_compile_options(zaldora_options INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zaldora_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZALDORA_FUZZ)
  # Coverage for the core too, so the fuzzers see inside it.
  target_compile_options(zaldora_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer)
  target_link_options(zaldora_options INTERFACE -fsanitize=address,undefined)
endif()
