// Program-start values of every render global. A global added to a render
// module gets its line here.
#include "render/render_reset.h"

#include <cstring>

#include "render/shape3d.h"

void render_reset()
{
    std::memset(game3dshapes, 0, sizeof game3dshapes);
    game1ptr = nullptr;
    game2ptr = nullptr;
    curshapeptr = nullptr;
}
