// Stands first on the include path of the portable core, which must not depend on GL or SDL.
#error "portable code includes a GL or SDL header"
