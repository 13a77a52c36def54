// Foliage (both faces) of terrain trees near the camera, as the tree renderer
// draws them: the mesh scaled by "_Scale", squashed towards the plane of
// "_SquashPlaneNormal" (w: its distance) as "_SquashAmount" falls from 1
// while the tree fades into its billboard, swaying with "_Wind" (more
// higher up), then bent about the root by "_TerrainEngineBendTree". Lit
// by the tree light globals and the ambient; the texture times "_Color",
// cut out by "_Cutoff". Where programs cannot run the mesh is drawn
// unbent and unscaled, lit per vertex. The imposter picture is drawn with
// the shader the "BillboardShader" tag names.
Shader "Zorva/Terrain/Tree Leaves" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" { }
  _Cutoff ("Alpha cutoff", Float) = 0.5
}
SubShader {
  Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TreeOpaque" "BillboardShader" = "Hidden/Zorva/Terrain/Tree Leaves Imposter" }
  Pass {
    Cull Off
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying mediump vec2 uv;
varying lowp vec3 light;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _Time;
uniform vec4 glstate_lightmodel_ambient;
uniform mat4 _TerrainEngineBendTree;
uniform vec4 _Scale;
uniform vec4 _SquashPlaneNormal;
uniform float _SquashAmount;
uniform vec4 _Wind;
uniform vec4 _TerrainTreeLightDirections0;
uniform vec4 _TerrainTreeLightDirections1;
uniform vec4 _TerrainTreeLightDirections2;
uniform vec4 _TerrainTreeLightDirections3;
uniform vec4 _TerrainTreeLightColors0;
uniform vec4 _TerrainTreeLightColors1;
uniform vec4 _TerrainTreeLightColors2;
uniform vec4 _TerrainTreeLightColors3;
void main() {
  vec3 p = _glesVertex.xyz * _Scale.xyz;
  float d = dot(_SquashPlaneNormal.xyz, p) + _SquashPlaneNormal.w;
  p = mix(p - _SquashPlaneNormal.xyz * d, p, _SquashAmount);
  float sway = p.y * 0.02 * (1.0 + 0.5 * sin(_Time.y * 3.0 + p.y + p.x));
  p.xz += _Wind.xz * sway * (1.0 + _Wind.w);
  p = (_TerrainEngineBendTree * vec4(p, 0.0)).xyz;
  gl_Position = glstate_matrix_mvp * vec4(p, 1.0);
  uv = _glesMultiTexCoord0.xy;
  vec3 n = normalize((_TerrainEngineBendTree * vec4(_glesNormal, 0.0)).xyz);
  light = glstate_lightmodel_ambient.rgb * 2.0 +
          _TerrainTreeLightColors0.rgb * max(0.0, dot(n, _TerrainTreeLightDirections0.xyz)) +
          _TerrainTreeLightColors1.rgb * max(0.0, dot(n, _TerrainTreeLightDirections1.xyz)) +
          _TerrainTreeLightColors2.rgb * max(0.0, dot(n, _TerrainTreeLightDirections2.xyz)) +
          _TerrainTreeLightColors3.rgb * max(0.0, dot(n, _TerrainTreeLightDirections3.xyz));
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv) * _Color;
  if (tex.a < _Cutoff)
    discard;
  gl_FragColor = vec4(tex.rgb * light, tex.a);
}
#endif
" }
    }
  }
}
SubShader {
  Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TreeOpaque" "BillboardShader" = "Hidden/Zorva/Terrain/Tree Leaves Imposter" }
  Pass {
    Tags { "LightMode" = "Vertex" }
    Cull Off
    Material { Diffuse [_Color] Ambient [_Color] }
    Lighting On
    AlphaTest Greater [_Cutoff]
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }
  }
}
Fallback Off
}
