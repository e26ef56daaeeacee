/*
 * Holds the GLSL text of three programs: lit solids with a sun shadow, the depth pass that fills
 * that shadow map, and UI quads whose shapes are computed per pixel. Both solid vertex stages call
 * WorldPosition() from the common block, so that block has to come before them in the compiled
 * source; sharing it keeps a shadow the same shape as the solid that casts it. None of the strings
 * has a #version line, so one must be put in front. The attribute locations are fixed here, and
 * the vertex buffers have to be laid out to match.
 */
#pragma once

// GLSL 3.30 sources of the renderer's programs.
namespace app::shaders {

// Unit mesh vertex (position, normal, morph) plus per-instance model matrix, normal matrix,
// colour, emissive (w: capsule stretch) and morph (x: ring inner ratio).
inline constexpr const char* kSolidCommon = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aMorph;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iNormal0;
layout(location = 8) in vec4 iNormal1;
layout(location = 9) in vec4 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmissive;
layout(location = 12) in vec4 iMorph;

vec4 WorldPosition() {
    vec3 local = aPosition * mix(1.0, iMorph.x, aMorph.y) + vec3(0.0, aMorph.x * iEmissive.w, 0.0);
    return iModel * vec4(local, 1.0);
}
)";

// The normal offset moves only the shadow look-up point; gl_Position uses the true surface, so
// raising uNormalOffset never shifts the picture. vNormal is left unnormalised because
// interpolation would shorten it anyway, and the fragment stage normalises it.
inline constexpr const char* kSolidVertex = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmissive;
out vec4 vLight;
void main() {
    vec4 world = WorldPosition();
    vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    vWorld = world.xyz;
    vColor = iColor;
    vEmissive = iEmissive.rgb;
    // Looking the shadow up a little off the surface keeps lit faces from shadowing themselves.
    vLight = uLightViewProjection * vec4(world.xyz + normalize(vNormal) * uNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// uSunDirection must be unit length and point from the sun into the scene, since it is negated
// before the dot product. Points outside the shadow map count as lit, and faces turned from the
// sun skip the look-up. The depth bias grows as light grazes the surface: facing 1 gives 0.0003,
// facing 0.5 gives 0.0009. Fog runs from uFog.x to uFog.y, which must differ because their
// difference is a divisor; it is squared, so halfway between them only a quarter of the sky colour
// is mixed in.
inline constexpr const char* kSolidFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmissive;
in vec4 vLight;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uSunIntensity;
uniform vec3 uAmbient;
uniform vec3 uSky;
uniform vec3 uCameraPosition;
uniform vec2 uFog;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

float Sunlit(float facing) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0015, 0.0003, facing);
    float z = p.z - bias;
    // One filtered look-up compares the four nearest texels: edges a texel soft, at a quarter
    // of the cost of four taps, which a software rasteriser pays on every lit pixel.
    return texture(uShadowMap, vec3(p.xy, z));
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float facing = max(dot(n, -uSunDirection), 0.0);
    float lit = facing > 0.0 ? Sunlit(facing) : 0.0;
    // Sky light from above, a little less bounced up from the ground.
    vec3 ambient = uAmbient * mix(0.75, 1.1, n.y * 0.5 + 0.5);
    vec3 color = vColor.rgb * (ambient + uSunColor * (uSunIntensity * facing * lit)) + vEmissive;
    float fog = clamp((distance(vWorld, uCameraPosition) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    color = mix(color, uSky, fog * fog);
    fragColor = vec4(color, vColor.a);
}
)";

// Needs the same uLightViewProjection as the solid pass, or the look-ups there would read depths
// belonging to other places.
inline constexpr const char* kShadowVertex = R"(
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * WorldPosition(); }
)";

// Empty because the pass needs only depth, which the rasteriser writes without any colour output.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Shape and fill are flat because they carry integer codes that blending between corners would
// corrupt; each triangle takes them from one vertex, so all corners of an element should hold
// equal values.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aFill;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vFill;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vFill = aFill;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// vShape.x picks the kind: 0 full quad, 1 disc, 2 ring, 3 rounded box, 4 toothed wheel, 5
// distance-field glyph, 6 soft glow. Kinds 5 and 6 ignore the fill; for 5, vUv is an atlas
// position, not a place within the element. A box's vShape.y is its corner radius as a fraction of
// the shorter side: aspect 2 and 0.25 give radius 0.5 on half size (2, 1). A radial fill of 0.25,
// clockwise from origin 3, keeps the quarter where p.x and p.y are positive. The lower limits on w
// keep smoothstep's two edges apart.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
flat in vec4 vFill;
uniform sampler2D uAtlas;
out vec4 fragColor;

const float PI = 3.14159265;

// Signed distance to the element's shape in units of half its height: negative inside.
float ShapeDistance(int kind, vec2 p) {
    float aspect = max(vShape.z, 1e-3);
    if (kind == 1) return length(p) - 1.0;
    if (kind == 2) {
        float r = length(p);
        return max(r - 1.0, (1.0 - clamp(vShape.y, 0.0, 1.0)) - r);
    }
    if (kind == 3) {
        vec2 halfSize = vec2(aspect, 1.0);
        float radius = vShape.y * 2.0 * min(aspect, 1.0);
        vec2 q = abs(p * halfSize) - halfSize + radius;
        return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    }
    if (kind == 4) {
        float r = length(p);
        float a = atan(p.y, p.x);
        float tooth = clamp(cos(a * 8.0) * 2.5, -1.0, 1.0) * 0.5 + 0.5;
        return max(r - mix(0.72, 0.98, tooth), 0.34 - r);
    }
    return -1.0;
}

bool Unfilled(vec2 p) {
    int method = int(vFill.x + 0.5);
    int origin = int(vFill.y + 0.5);
    float amount = vFill.w;
    if (method == 1) return (origin == 1 ? 1.0 - vUv.x : vUv.x) > amount;
    if (method == 2) return (origin == 3 ? 1.0 - vUv.y : vUv.y) > amount;
    if (method == 3) {
        // Clockwise angle from twelve o'clock, then from the origin's clock position.
        float a = atan(p.x, p.y);
        float start = origin == 3 ? 0.0 : origin == 1 ? 0.5 * PI : origin == 2 ? PI : 1.5 * PI;
        float swept = vFill.z > 0.5 ? a - start : start - a;
        return mod(swept, 2.0 * PI) > amount * 2.0 * PI;
    }
    return false;
}

void main() {
    int kind = int(vShape.x + 0.5);
    float alpha = 1.0;
    vec2 p = vUv * 2.0 - 1.0;
    if (kind == 5) {
        float d = texture(uAtlas, vUv).r;
        float w = max(fwidth(d) * 0.7, 1e-3);
        alpha = smoothstep(0.5 - w, 0.5 + w, d);
    } else if (kind == 6) {
        alpha = clamp(1.0 - length(p), 0.0, 1.0);
        alpha *= alpha;
    } else {
        if (Unfilled(p)) discard;
        if (kind != 0) {
            float d = ShapeDistance(kind, p);
            float w = max(fwidth(d), 1e-4);
            alpha = 1.0 - smoothstep(-w, w, d);
        }
    }
    float a = vColor.a * alpha;
    if (a <= 0.002) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace app::shaders
