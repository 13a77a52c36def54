// Mesh details of the terrain's detail layers drawn as they are: the atlas
// texture times the vertex colour, lit by the main directional light and
// the ambient (per vertex by the device's lights where programs cannot
// run), cut out by "_Cutoff".
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
Properties {
  _MainTex ("Main Texture", 2D) = "white" { }
  _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying mediump vec2 uv;
varying lowp vec4 color;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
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
  vec3 light = sh + _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  color = vec4(_glesColor.rgb * light, _glesColor.a);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv);
  if (tex.a < _Cutoff)
    discard;
  gl_FragColor = vec4(tex.rgb * color.rgb * 2.0, tex.a);
}
#endif
" }
    }
  }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    Tags { "LightMode" = "Vertex" }
    Material { Diffuse (1, 1, 1, 1) Ambient (1, 1, 1, 1) }
    Lighting On
    ColorMaterial AmbientAndDiffuse
    AlphaTest Greater [_Cutoff]
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }
  }
}
Fallback Off
}
