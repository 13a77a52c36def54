// A lightmapped surface: twice the lightmap times the base texture where the
// level's lightmap covers the object, the main directional light and the
// ambient per vertex elsewhere. Programs draw it on ES 2.0; where programs
// cannot run, the vertex-lit passes give the same light.
Shader "Lightmapped Diffuse" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB)", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 150
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles " { Keywords { "LIGHTMAP_OFF" } "!!GLES
varying mediump vec2 uv;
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
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  uv = _glesMultiTexCoord0.xy;
  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  vec4 n4 = vec4(n, 1.0);
  vec3 sh = vec3(dot(zorva_SHAr, n4), dot(zorva_SHAg, n4), dot(zorva_SHAb, n4));
  light = sh + _LightColor0.rgb * (2.0 * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)));
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv);
  gl_FragColor = vec4(tex.rgb * _Color.rgb * light, tex.a * _Color.a);
}
#endif
" }
      SubProgram "gles " { Keywords { "LIGHTMAP_ON" } "!!GLES
varying mediump vec2 uv;
varying mediump vec2 lightmapUV;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform mat4 glstate_matrix_mvp;
uniform vec4 zorva_LightmapST;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  uv = _glesMultiTexCoord0.xy;
  lightmapUV = _glesMultiTexCoord1.xy * zorva_LightmapST.xy + zorva_LightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D zorva_Lightmap;
uniform lowp vec4 _Color;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv);
  lowp vec3 lightmap = texture2D(zorva_Lightmap, lightmapUV).rgb;
  gl_FragColor = vec4(min(tex.rgb * lightmap * 2.0, vec3(1.0)), tex.a * _Color.a);
}
#endif
" }
    }
  }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 100
  Pass {
    Tags { "LightMode" = "Vertex" }
    Material { Diffuse [_Color] Ambient [_Color] }
    Lighting On
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }
  }
  Pass {
    Tags { "LightMode" = "VertexLM" }
    BindChannels { Bind "vertex", vertex Bind "normal", normal Bind "texcoord1", texcoord0 Bind "texcoord", texcoord1 }
    SetTexture [zorva_Lightmap] { matrix [zorva_LightmapMatrix] combine texture }
    SetTexture [_MainTex] { constantColor [_Color] combine texture * previous DOUBLE, texture * constant }
  }
}
}
