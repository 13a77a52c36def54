// Diffuse lighting computed per vertex by a program: the main directional
// light, up to four point lights and the spherical-harmonics ambient, times
// the base texture and the main colour. Where programs cannot run, the same
// light comes from the fixed-function vertex lights.
Shader "Diffuse Fast" {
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
      SubProgram "gles " { "!!GLES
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
uniform vec4 zorva_SHBr;
uniform vec4 zorva_SHBg;
uniform vec4 zorva_SHBb;
uniform vec4 zorva_SHC;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  uv = _glesMultiTexCoord0.xy;
  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  vec4 n4 = vec4(n, 1.0);
  vec4 quad = n.xyzz * n.yzzx;
  vec3 sh = vec3(dot(zorva_SHAr, n4), dot(zorva_SHAg, n4), dot(zorva_SHAb, n4));
  sh += vec3(dot(zorva_SHBr, quad), dot(zorva_SHBg, quad), dot(zorva_SHBb, quad));
  sh += zorva_SHC.rgb * (n.x * n.x - n.y * n.y);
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
      SubProgram "gles " { Keywords { "VERTEXLIGHT_ON" } "!!GLES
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
uniform vec4 zorva_SHBr;
uniform vec4 zorva_SHBg;
uniform vec4 zorva_SHBb;
uniform vec4 zorva_SHC;
uniform vec4 zorva_4LightPosX0;
uniform vec4 zorva_4LightPosY0;
uniform vec4 zorva_4LightPosZ0;
uniform vec4 zorva_4LightAtten0;
uniform vec4 zorva_LightColor0;
uniform vec4 zorva_LightColor1;
uniform vec4 zorva_LightColor2;
uniform vec4 zorva_LightColor3;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  uv = _glesMultiTexCoord0.xy;
  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  vec4 n4 = vec4(n, 1.0);
  vec4 quad = n.xyzz * n.yzzx;
  vec3 sh = vec3(dot(zorva_SHAr, n4), dot(zorva_SHAg, n4), dot(zorva_SHAb, n4));
  sh += vec3(dot(zorva_SHBr, quad), dot(zorva_SHBg, quad), dot(zorva_SHBb, quad));
  sh += zorva_SHC.rgb * (n.x * n.x - n.y * n.y);
  vec3 l = sh + _LightColor0.rgb * (2.0 * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)));
  vec3 world = (_Object2World * _glesVertex).xyz;
  vec4 toX = zorva_4LightPosX0 - world.x;
  vec4 toY = zorva_4LightPosY0 - world.y;
  vec4 toZ = zorva_4LightPosZ0 - world.z;
  vec4 lengthSq = toX * toX + toY * toY + toZ * toZ;
  vec4 ndotl = max(vec4(0.0), (toX * n.x + toY * n.y + toZ * n.z) * inversesqrt(max(lengthSq, vec4(0.000001))));
  vec4 atten = ndotl / (1.0 + lengthSq * zorva_4LightAtten0);
  l += zorva_LightColor0.rgb * atten.x + zorva_LightColor1.rgb * atten.y + zorva_LightColor2.rgb * atten.z + zorva_LightColor3.rgb * atten.w;
  light = l;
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
