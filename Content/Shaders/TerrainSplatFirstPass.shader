// The first pass of a terrain patch near the camera: the control map's four
// weights times the first four splat textures, each tiled across the
// terrain, lit by the main directional light and the ambient. Where programs
// cannot run (ES 1.1) the patch shows the base map, lit per vertex; that
// subshader says no "SplatCount", so the terrain draws this pass alone there.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" {
Properties {
  _Control ("Control (RGBA)", 2D) = "red" { }
  _Splat3 ("Layer 3 (A)", 2D) = "white" { }
  _Splat2 ("Layer 2 (B)", 2D) = "white" { }
  _Splat1 ("Layer 1 (G)", 2D) = "white" { }
  _Splat0 ("Layer 0 (R)", 2D) = "white" { }
  _MainTex ("Base map", 2D) = "white" { }
}
SubShader {
  Tags { "SplatCount" = "4" "Queue" = "Geometry-100" "RenderType" = "Opaque" }
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying mediump vec2 uv;
varying mediump vec2 uv0;
varying mediump vec2 uv1;
varying mediump vec2 uv2;
varying mediump vec2 uv3;
varying lowp vec3 light;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 zorva_SHAr;
uniform vec4 zorva_SHAg;
uniform vec4 zorva_SHAb;
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  uv = _glesMultiTexCoord0.xy;
  uv0 = uv * _Splat0_ST.xy + _Splat0_ST.zw;
  uv1 = uv * _Splat1_ST.xy + _Splat1_ST.zw;
  uv2 = uv * _Splat2_ST.xy + _Splat2_ST.zw;
  uv3 = uv * _Splat3_ST.xy + _Splat3_ST.zw;
  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  vec4 n4 = vec4(n, 1.0);
  vec3 sh = vec3(dot(zorva_SHAr, n4), dot(zorva_SHAg, n4), dot(zorva_SHAb, n4));
  light = sh + _LightColor0.rgb * (2.0 * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)));
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
void main() {
  lowp vec4 w = texture2D(_Control, uv);
  lowp vec3 c = w.r * texture2D(_Splat0, uv0).rgb + w.g * texture2D(_Splat1, uv1).rgb +
                w.b * texture2D(_Splat2, uv2).rgb + w.a * texture2D(_Splat3, uv3).rgb;
  gl_FragColor = vec4(c * light, 0.0);
}
#endif
" }
    }
  }
}
SubShader {
  Tags { "Queue" = "Geometry-100" "RenderType" = "Opaque" }
  Pass {
    Tags { "LightMode" = "Vertex" }
    Material { Diffuse (1, 1, 1, 1) Ambient (1, 1, 1, 1) }
    Lighting On
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }
  }
}
Fallback Off
}
