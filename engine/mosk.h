// MOSK engine: the chief header. Everything a scene or tool needs.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "engine/compositing.h"
#include "engine/generators.h"
#include "engine/jpeg.h"
#include "engine/loading.h"
#include "engine/mesh.h"
#include "engine/meshfile.h"
#include "engine/programs.h"
#include "engine/renderstate.h"
#include "engine/texfilters.h"
#include "engine/texture.h"
#include "engine/texunits.h"
#include "particles/scratch.h"
#include "shell/extensions.h"
#include "shell/report.h"
#include "shell/screen.h"
#include "shell/window.h"
