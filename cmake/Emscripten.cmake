# The core reports faults by throwing; emscripten ignores catch unless both
# compile and link use WebAssembly's own exceptions.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
