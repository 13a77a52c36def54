// Foliage (both faces) of a tree prototype as drawn into the imposter strip: the
// texture times "_Color", lit by a light from above the imposter camera
// (the picture serves every tree, whatever lights reach it), its alpha
// scaled by "_HalfOverCutoff" (one half over the material's cut-off) so
// that the billboards cut every picture out at half alpha.
Shader "Hidden/Zorva/Terrain/Tree Leaves Imposter" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" { }
  _HalfOverCutoff ("0.5 / alpha cutoff", Float) = 1
}
SubShader {
  Pass {
    Cull Off
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying mediump vec2 uv;
varying lowp float light;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _TerrainEngineBendTree;
void main() {
  gl_Position = glstate_matrix_mvp * vec4((_TerrainEngineBendTree * vec4(_glesVertex.xyz, 0.0)).xyz, 1.0);
  uv = _glesMultiTexCoord0.xy;
  vec3 n = normalize(_glesNormal);
  light = 0.6 + 0.4 * max(0.0, dot(n, normalize(vec3(0.3, 1.0, -0.4))));
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump float _HalfOverCutoff;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv) * _Color;
  mediump float a = tex.a * _HalfOverCutoff;
  if (a < 0.5)
    discard;
  gl_FragColor = vec4(tex.rgb * light, min(a, 1.0));
}
#endif
" }
    }
  }
}
Fallback Off
}
